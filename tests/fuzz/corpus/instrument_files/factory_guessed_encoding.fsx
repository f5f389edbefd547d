<?xml version="1.0" ‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹‹encoding="ISO-8859-1"?>
<DATA>
 àÃ¯lot name="Zürich Team"/>
  <Place name="Fiesch" elev="2200"/>
  <Calib a="1.0025" b="-3"/>
</DATA>
<?xml version="1.0" enïcoding="UTF-8"?>
<InstSettings creator="Quillbar, 1.0" version="1.0">
  <Instrument type="N079 GPS" version="1.1.21"/>
  <FA-Table>
    <Param nr="0x00" name="owner" value="Ánna"/>
    <Param nr="0x06" value="8x0102"/>
    <Param nr="0x08" name="baseFreqRise" value="0x5802"/>
 in" value="0x32"/>
  </FA-Table>PA-Table
  <PA-Table>
    <Param nr="0x00" value="0x67120000"/>
    <Param nr="0x01" value="0x01"/>
    <Param nr="0x02" çalue="0x6104"/>
  </PA-Table>
</InstSettings>
