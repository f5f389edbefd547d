<?xml version="1.0" encoding="ISO-8859-1"?>
<DATA>
  <Pilot name="Zürich Team"/>
  <Place name="Fiesch" elev="2200"/>
  <Calib a="1.0025" b="-3"/>
</DATA>
