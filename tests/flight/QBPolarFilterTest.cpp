// The polar point filter (sort, static and dynamic limits, the cut of
// extreme sinks, the sequence rule) and the point text file and the points
// taken from a flight.
#include "flight/QBPolarFilter.h"

#include <gtest/gtest.h>

#include "flight/QBPolarModel.h"
#include "flight/QBPolarPoints.h"

namespace {

// Converts km/h to the m/s the points hold: 36 km/h times kKmh is 10 m/s, which the text file
// shows as 36.00.
constexpr double kKmh = 1 / 3.6;

// Each point as airspeed and sink with two decimals; " off" marks an inactive point, and every
// entry ends with "; ".
std::string Dump(const paValListT &l) {
  std::string out;
  for (const paValT &p : l) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f%s; ", p.V, p.S, p.Active ? "" : " off");
    out += buf;
  }
  return out;
}

TEST(PolarSort, AirspeedUpAndLeastSinkingFirst) {
  paValListT l = {{true, 10.0, -1.2}, {true, 9.0, -1.0}, {true, 10.0, -0.9}};
  SortPolarPoints(l);
  // Airspeed rises, and at equal airspeed -0.9 comes before -1.2.
  EXPECT_EQ(Dump(l), "9.00 -1.00; 10.00 -0.90; 10.00 -1.20; ");
}

TEST(PolarFilter, StaticLimits) {
  struct Case {
    const char *name;
    double v, s;
    bool speedOn, sinkOn, ratioOn;
    bool accepted;
  };
  // Zero sink and climb are never accepted, nor a sink as large as the airspeed; with SinkOn the
  // default limits take -0.2 but not -0.1 or -10.5, and with SpeedOn 20.001 km/h passes where 19
  // km/h does not.
  const Case cases[] = {
      {"zero sink, all off", 10, 0, false, false, false, false},
      {"climb, all off", 10, 0.5, false, false, false, false},
      {"sink equal to airspeed", 3, -3, false, false, false, false},
      {"sink above airspeed", 2, -3, false, false, false, false},
      {"plain sink, all off", 10, -1, false, false, false, true},
      {"-0.1 above SinkMax", 10, -0.1, false, true, false, false},
      {"-0.2 at SinkMax", 10, -0.2, false, true, false, true},
      {"-10.5 below SinkMin", 12, -10.5, false, true, false, false},
      {"19 km/h below SpeedMin", 19 * kKmh, -1, true, false, false, false},
      {"20 km/h at SpeedMin", 20.001 * kKmh, -1, true, false, false, true},
      {"61 km/h above SpeedMax", 61 * kKmh, -1, true, false, false, false},
      {"ratio 0.9", 1.35, -1, false, false, true, false},
      {"ratio 11", 11.05, -1, false, false, true, false},
      {"ratio 9.9", 9.95, -1, false, false, true, true},
  };
  for (const Case &c : cases) {
    polarFilterT f;
    f.SpeedOn = c.speedOn, f.SinkOn = c.sinkOn, f.RatioOn = c.ratioOn;
    EXPECT_EQ(PolarPointAccepted(c.v, c.s, f), c.accepted) << c.name;
  }
}

TEST(PolarFilter, DynamicLimitsAndTheFilterNeverSwitchesOn) {
  polarFilterT f;
  // With no dynamic switch on, any pair passes, even one 5 m/s and 2 m/s apart.
  EXPECT_TRUE(PolarPairAccepted({true, 10, -1}, {true, 15, -3}, f));
  f.DynSpeedOn = true;
  // With DynSpeedOn, a speed step of 0.99 km/h passes and one of 1.1 km/h fails; DynSinkOn then
  // takes a sink step of 0.2 m/s but not one of 0.25.
  EXPECT_TRUE(PolarPairAccepted({true, 10, -1}, {true, 10 + 0.99 * kKmh, -3}, f));
  EXPECT_FALSE(PolarPairAccepted({true, 10, -1}, {true, 10 + 1.1 * kKmh, -1}, f));
  f.DynSinkOn = true;
  EXPECT_TRUE(PolarPairAccepted({true, 10, -1}, {true, 10, -1.2}, f));
  EXPECT_FALSE(PolarPairAccepted({true, 10, -1}, {true, 10, -1.25}, f));

  polarFilterT s;
  s.SinkOn = true;
  paValListT l = {{false, 10, -1}, {true, 10, -0.1}, {true, 11, -1.1}};
  // The first point, already off, stays off although it meets the limits, and SinkOn switches off
  // the -0.1 point.
  ApplyPolarFilter(l, s);
  EXPECT_EQ(Dump(l), "10.00 -1.00 off; 10.00 -0.10 off; 11.00 -1.10; ");
}

TEST(PolarFilter, CutExtremeSinksOfEachGroup) {
  struct Case {
    const char *name;
    int count;
    bool on;
    paValListT points;
    const char *expected;
  };
  // Within each group of equal airspeed, ElimCount active points go off at each end of the sink
  // order; equal sinks share one place, so in the second case both -1.0 points and the -1.2 go,
  // and points already off use none of the count.
  const Case cases[] = {
      {"one of each end", 1, true,
       {{true, 10, -0.8}, {true, 10, -1.0}, {true, 10, -1.0}, {true, 10, -1.3}},
       "10.00 -0.80 off; 10.00 -1.00; 10.00 -1.00; 10.00 -1.30 off; "},
      {"duplicates go together", 1, true,
       {{true, 10, -1.0}, {true, 10, -1.0}, {true, 10, -1.2}},
       "10.00 -1.00 off; 10.00 -1.00 off; 10.00 -1.20 off; "},
      {"each group on its own", 1, true,
       {{true, 9, -0.9}, {true, 9, -1.0}, {true, 9, -1.1}, {true, 10, -1.0}, {true, 10, -1.1}, {true, 10, -1.2}},
       "9.00 -0.90 off; 9.00 -1.00; 9.00 -1.10 off; 10.00 -1.00 off; 10.00 -1.10; 10.00 -1.20 off; "},
      {"switched off points use no budget", 1, true,
       {{false, 10, -0.7}, {true, 10, -0.8}, {true, 10, -0.9}, {true, 10, -1.0}},
       "10.00 -0.70 off; 10.00 -0.80 off; 10.00 -0.90; 10.00 -1.00 off; "},
      {"two of each end", 2, true,
       {{true, 10, -0.8}, {true, 10, -0.9}, {true, 10, -1.0}, {true, 10, -1.1}, {true, 10, -1.2}},
       "10.00 -0.80 off; 10.00 -0.90 off; 10.00 -1.00; 10.00 -1.10 off; 10.00 -1.20 off; "},
      {"switch off", 1, false, {{true, 10, -0.8}, {true, 10, -1.0}}, "10.00 -0.80; 10.00 -1.00; "},
      {"count 0", 0, true, {{true, 10, -0.8}, {true, 10, -1.0}}, "10.00 -0.80; 10.00 -1.00; "},
  };
  for (const Case &c : cases) {
    polarFilterT f;
    f.ElimOn = c.on;
    f.ElimCount = c.count;
    paValListT l = c.points;
    CutExtremePoints(l, f);
    EXPECT_EQ(Dump(l), c.expected) << c.name;
  }
}

TEST(PolarFilter, SequenceRuleTakesAcceptedNeighboursOnce) {
  polarFilterT f;
  f.DynSinkOn = true;
  // 0-1 accepted, 1-2 accepted, 2-3 jump, 3-4 climb, 4-5 climb, 5-6 accepted.
  const paValListT m = {{true, 10, -1.0}, {true, 10, -1.1}, {true, 10, -1.2}, {true, 10, -2.0},
                        {true, 10, 0.5},  {true, 10, -1.0}, {true, 10, -1.1}};
  // Pairs 0-1, 1-2 and 5-6 pass DynSinkOn, while 2-3 steps 0.8 m/s and the pairs around the climb
  // fail; each index of an accepted pair is listed once, and a single point, having no pair, gives
  // none.
  EXPECT_EQ(ChooseSequencePoints(m, f), (std::vector<std::size_t>{0, 1, 2, 5, 6}));
  EXPECT_TRUE(ChooseSequencePoints({{true, 10, -1}}, f).empty());
}

// ---- point text ------------------------------------------------------------------------

TEST(PolarPointsText, ExportWritesHeaderAndPointsInDisplayUnits) {
  const paValListT l = {{true, 10, -1}, {false, 12, -1.5}};
  // The header ends in a tab, speeds go out in km/h (10 m/s as 36.00), sinks in m/s, Off is 1 for
  // an inactive point, and lines end with CRLF.
  EXPECT_EQ(WritePolarPointsText(l), "Vair\tVsink\tOff\t\r\n36.00\t-1.00\t0\r\n43.20\t-1.50\t1\r\n");
}

// message defaults to empty, which is the expectation for every row that reports no bad line.
struct ImportCase {
  const char *name;
  const char *text;
  polarImportT::statusET status;
  const char *points;
  const char *message = "";
};

TEST(PolarPointsText, Import) {
  // Vair and Vsink must both stand in the first three header fields, in any case and order; blanks
  // inside a number are dropped, so "3 6.0" reads 36.0; a lone data line adds nothing; a bad line
  // stops the import but keeps the lines before it, and the message gives the file, the line
  // counted from the header as 1, and the line's text.
  const ImportCase cases[] = {
      {"no Vsink column", "Vair\tSink\tOff\r\n36\t-1\t0\r\n", polarImportT::piNoHeaderEC, ""},
      {"Vair beyond the third field", "Off\tVsink\tX\tVair\r\n", polarImportT::piNoHeaderEC, ""},
      {"round trip", "Vair\tVsink\tOff\t\r\n36.00\t-1.00\t0\r\n36.36\t-1.10\t1\r\n36.72\t-1.20\t0\r\n",
       polarImportT::piOkEC, "10.00 -1.00; 10.10 -1.10 off; 10.20 -1.20; "},
      {"any case and order", "vsink\tVAIR\toff\n-1.0\t36\t0\n-1.1\t36.36\t0\n", polarImportT::piOkEC,
       "10.00 -1.00; 10.10 -1.10; "},
      {"blanks anywhere", "  Vair \tVsink\tOff\n\n 3 6.0\t -1 .0 \t0 \n36.0\t-1.1\t 0\n", polarImportT::piOkEC,
       "10.00 -1.00; 10.00 -1.10; "},
      {"a single line takes none", "Vair\tVsink\tOff\n36\t-1\t0\n", polarImportT::piOkEC, ""},
      {"no Off column: active", "Vair\tVsink\n36\t-1\n36\t-1.1\n", polarImportT::piOkEC,
       "10.00 -1.00; 10.00 -1.10; "},
      {"bad number ends the import, keeping what came before",
       "Vair\tVsink\tOff\n36\t-1\t0\n36\t-1.1\t0\n36\tabc\t0\n36\t-1.2\t0\n", polarImportT::piBadLineEC,
       "10.00 -1.00; 10.00 -1.10; ", "pol.txt, line 4: \"36\tabc\t0\""},
      {"Off not an integer", "Vair\tVsink\tOff\n36\t-1\t0.5\n", polarImportT::piBadLineEC, "",
       "pol.txt, line 2: \"36\t-1\t0.5\""},
  };
  for (const ImportCase &c : cases) {
    paValListT l;
    const polarImportT r = ReadPolarPointsText(c.text, "pol.txt", polarFilterT{}, l);
    EXPECT_EQ(r.Status, c.status) << c.name;
    EXPECT_EQ(Dump(l), c.points) << c.name;
    EXPECT_EQ(r.Message, c.message) << c.name;
  }
}

TEST(PolarPointsText, ImportAppendsAndStopsWhenTheFilterDialogIsCancelled) {
  paValListT l = {{true, 5, -0.5}};
  const char *text = "Vair\tVsink\tOff\n36\t-1\t0\n36\t-1.1\t0\n";
  // The callback decides whether the import goes on: false leaves the list as it was and reports
  // piStoppedEC, and true appends both data lines after the point already there.
  polarImportT r = ReadPolarPointsText(text, "f", polarFilterT{}, l, [] { return false; });
  EXPECT_EQ(r.Status, polarImportT::piStoppedEC);
  EXPECT_EQ(l.size(), 1u);
  r = ReadPolarPointsText(text, "f", polarFilterT{}, l, [] { return true; });
  EXPECT_EQ(r.Status, polarImportT::piOkEC);
  EXPECT_EQ(r.DataLines, 2);
  EXPECT_EQ(l.size(), 3u);
}

// ---- points from a flight --------------------------------------------------------------

std::unique_ptr<flDataT> SpeedFlight(recModeET mode, int samples, int recInt, int start, int duration) {
  auto f = std::make_unique<flDataT>();
  f->SetRecMode(mode);
  f->RecInt = recInt;
  f->SetValCnt(samples);
  // The recording starts at 36000 s, take-off comes start seconds later and lasts duration; every
  // sample has speed 36 and a vario that alternates between -10 and -11.
  f->flRStart = 36000;
  f->flSTime = 36000 + start;
  f->flTime = duration;
  for (int i = 0; i < samples; ++i) {
    f->Speed()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(36);
    f->Vario()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(-10 - (i % 2));
  }
  return f;
}

TEST(PolarPointsFlight, ChoiceOfPointsBetweenTakeOffAndLanding) {
  struct Case {
    const char *name;
    recModeET mode;
    int samples, recInt, start, duration;
    int result;
    std::size_t count;
  };
  // At 2 s per sample, a take-off at 4 s with 20 s of flight gives samples 2 to 12, eleven points;
  // 0 and 10 s give samples 0 to 5; a take-off at 30 s gives samples 15 to 19, the landing held to
  // the last sample; an index of 70000 does not fit 16 bits.
  const Case cases[] = {
      {"altitude only", rmAltiEC, 20, 2, 0, 30, 5007, 0},
      {"temperature", rmAltiTempEC, 20, 2, 0, 30, 5007, 0},
      {"samples 2 to 12", rmAltiSpeedEC, 20, 2, 4, 20, 0, 11},
      {"climb and speed", rmVarioSpeedEC, 20, 2, 0, 10, 0, 6},
      {"too few", rmVarioSpeedEC, 20, 2, 0, 6, 5008, 0},
      {"landing beyond the samples", rmVarioSpeedEC, 20, 2, 30, 100000, 0, 5},
      {"take-off before the recording", rmVarioSpeedEC, 20, 2, -100, 80, 0, 20},
      {"beyond 16-bit indexes", rmVarioSpeedEC, 20, 1, 70000, 10, 5008, 0},
      {"no interval", rmVarioSpeedEC, 20, 0, 0, 30, 5008, 0},
      {"no samples", rmVarioSpeedEC, 0, 2, 0, 30, 5008, 0},
  };
  for (const Case &c : cases) {
    auto f = SpeedFlight(c.mode, c.samples, c.recInt, c.start, c.duration);
    // The list starts with one point, so the points a call takes show as the size beyond 1, and a
    // failing call adds none.
    paValListT l = {{true, 5, -0.5}};
    EXPECT_EQ(ChoosePolarPointsFromFlight(*f, polarFilterT{}, l), c.result) << c.name;
    EXPECT_EQ(l.size(), 1 + c.count) << c.name;
  }
}

// ---- filter dialog modes ---------------------------------------------------------------

TEST(PolarFilterDialog, ModesPresetTheSwitchesAndTheGroups) {
  struct Case {
    int mode;
    bool dyn, speedSink, dynGroup, statGroup;
  };
  polarFilterT f;
  f.RatioOn = true;
  f.ElimOn = true;
  f.SinkOn = false;
  // Mode 0 switches on the dynamic limits and the speed and sink limits, and modes 1 and 2 switch
  // them off; the ratio stays on and elimination goes off in every mode, and only mode 1 shows the
  // statistic group.
  for (const Case c : {Case{0, true, true, true, false}, Case{1, false, false, false, true}, Case{2, false, false, true, false}}) {
    const polarFilterT p = PresetPolarFilter(f, c.mode);
    EXPECT_EQ(p.DynSpeedOn, c.dyn) << c.mode;
    EXPECT_EQ(p.DynSinkOn, c.dyn) << c.mode;
    EXPECT_EQ(p.SpeedOn, c.speedSink) << c.mode;
    EXPECT_EQ(p.SinkOn, c.speedSink) << c.mode;
    EXPECT_TRUE(p.RatioOn) << c.mode;
    EXPECT_FALSE(p.ElimOn) << c.mode;
    EXPECT_EQ(PolarFilterGroups(c.mode).Dynamic, c.dynGroup) << c.mode;
    EXPECT_EQ(PolarFilterGroups(c.mode).Statistic, c.statGroup) << c.mode;
  }
  polarFilterT g = f;
  EXPECT_FALSE(PolarFilterDiffers(f, g));
  g.ElimCount = 2;
  EXPECT_TRUE(PolarFilterDiffers(f, g));
}

// ---- point editor list -------------------------------------------------------------------

TEST(PolarPointEdit, TypedValuesRowsAndChanges) {
  const paValListT original = {{true, 8, -1}, {true, 9, -1.1}, {true, 10, -1.2}, {true, 11, -1.3}, {true, 12, -1.4}};
  polarPointEditT e(original);
  EXPECT_FALSE(e.DiffersFrom(original));
  // SetSpeedText's row 1 is Points()[0]; a typed speed of -40 gives 40 km/h, and a typed sink of
  // 1.2 is stored as -1.2.
  e.SetSpeedText(1, "-40");
  EXPECT_NEAR(e.Points()[0].V * 3.6, 40, 1e-9);
  e.SetSinkText(1, "1.2");
  EXPECT_DOUBLE_EQ(e.Points()[0].S, -1.2);
  EXPECT_TRUE(e.DiffersFrom(original));
  // The shown text typed again changes nothing.
  polarPointEditT same(original);
  // Typing in the texts a point is shown with leaves the point as it was, so for these values the
  // display rounding loses nothing.
  same.SetSpeedText(2, PolarSpeedText(original[1]));
  same.SetSinkText(2, PolarSinkText(original[1]));
  EXPECT_FALSE(same.DiffersFrom(original));

  polarPointEditT ins(original);
  // A zero point goes in before row 3, and inserting before row 0 is refused.
  ASSERT_TRUE(ins.InsertBefore(3));
  EXPECT_EQ(Dump(ins.Points()), "8.00 -1.00; 9.00 -1.10; 0.00 0.00; 10.00 -1.20; 11.00 -1.30; 12.00 -1.40; ");
  EXPECT_FALSE(ins.InsertBefore(0));
  polarPointEditT del(original);
  // Rows 2 to 4 go, which leaves the first and last points.
  del.DeleteRows(2, 4);
  EXPECT_EQ(Dump(del.Points()), "8.00 -1.00; 12.00 -1.40; ");
  polarPointEditT tog(original);
  // Column 5 shows X for row 1, toggled here, and a blank for row 3, whose speed and sink stand in
  // columns 1 and 2 as 36.00 and -1.20.
  tog.ToggleRows(0, 2);
  EXPECT_EQ(tog.RowTexts(1)[5], "X");
  EXPECT_EQ(tog.RowTexts(3)[5], " ");
  EXPECT_EQ(tog.RowTexts(3)[1], "36.00");
  EXPECT_EQ(tog.RowTexts(3)[2], "-1.20");
  // ResetFilter undoes the toggle, so the list matches the original again.
  tog.ResetFilter();
  EXPECT_FALSE(tog.DiffersFrom(original));
}

}  // namespace
