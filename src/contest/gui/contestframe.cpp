/*
 * Runs the main window of the contest tool. The constructor builds the menus, tool bar and track
 * view and binds the commands. StartUp reads the settings and the command line and, for a given
 * IGC file, reads it and calls Compute. Compute runs the optimisation, asks for a missing start
 * place, makes the best result with its claim and shows the flight data dialog. While it runs,
 * computing_ turns the commands off and makes close requests wait through closeRequested_. The
 * destructor stores the frame's rect and factor set unless Abandon was called.
 */
#include "contestframe.h"

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "forms/HollowmapArt.h"
#include "charset.h"
#include "claim.h"
#include "exporttrack.h"
#include "numtext.h"
#include "optiondlg.h"
#include "paramdlg.h"
#include "progressdlg.h"
#include "startup.h"
#include "taskdlg.h"
#include "toolconfig.h"
#include "toolseams.h"
#include "trackview.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

namespace {
// Rect text MoveToStoredRect falls back to when no position is stored.
constexpr const char *kDefaultPosition = "10 10 300 300";
// Accuracy mode at start: the menu shows "G&enaue Berechnung" checked, and
// the computation follows what the menu shows.
constexpr int kStartAccuracyMode = 2;

// The profile name is taken as UTF-8, so non-ASCII names show correctly in the title.
wxString TitleWithProfile(const ContestApp &app) {
  return wxString::FromUTF8("Hollowmap - " + app.profileName);
}

// Text and help are translated before they reach the menu; kind picks a normal, check or radio
// item.
void AppendItem(wxMenu &menu, int id, const char *text, const char *help, wxItemKind kind = wxITEM_NORMAL) {
  menu.Append(id, TrWx(text), TrWx(help), kind);
}
}  // namespace

ContestFrame::ContestFrame(ContestApp &app)
    : wxFrame(nullptr, wxID_ANY, "Quillbar", wxPoint(50, 50), wxSize(450, 340)), app_(app) {
  qbforms::Load_HollowmapArt();
  SetIcon(wxXmlResource::Get()->LoadIcon("HOLLOWMAP"));
  // BuildMenus runs before the tool bar exists, so its EnableResultCommands call finds no tool bar
  // and skips it; BuildToolBar then disables Calculate itself.
  BuildMenus();
  CreateStatusBar(2);
  SetStatusText(TrWx("Bereit"), 0);
  BuildToolBar();
  view_ = new TrackPanel(this);
  Bind(wxEVT_MENU, &ContestFrame::OnQuit, this, kCmdQuit);
  Bind(wxEVT_MENU, &ContestFrame::OnShowDetails, this, kCmdShowDetails);
  // A range bind covers every id between its two bounds, so each group must stay consecutive in
  // ContestCommand. OnAccuracy and OnFactors derive their value from the offset to the first id.
  Bind(wxEVT_MENU, &ContestFrame::OnResultType, this, kCmdFreeDistance, kCmdFaiTriangle);
  Bind(wxEVT_MENU, &ContestFrame::OnAccuracy, this, kCmdAccuracyFastest, kCmdAccuracyFinest);
  Bind(wxEVT_MENU, &ContestFrame::OnFactors, this, kCmdFactorsXc, kCmdFactorsOlc);
  Bind(wxEVT_MENU, &ContestFrame::OnCalculate, this, kCmdCalculate);
  Bind(wxEVT_MENU, &ContestFrame::OnSettings, this, kCmdSettings);
  Bind(wxEVT_MENU, &ContestFrame::OnExport, this, kCmdExport);
  Bind(wxEVT_CLOSE_WINDOW, &ContestFrame::OnClose, this);
  // The report is reset to null in the destructor, so a failed write after the frame is gone
  // reaches no handler.
  ToolConfig::SetWriteFailureReport([this](const std::string &text) { ReportUnstoredValue(text); });
}

// The factor set is stored as integer text; ApplyStoredSettings reads it back with
// ParseLeadingInt, where any nonzero value selects the OLC factors.
ContestFrame::~ContestFrame() {
  if (!abandoned_) {
    rect_.Store(*this, keys::kPosition, keys::kPositionMaximized);
    ToolConfig().Write(keys::kCompetition, IntText(app_.factorSet));
  }
  // The dialog stores its own place as it goes.
  delete details_;
  ToolConfig::SetWriteFailureReport(nullptr);
}

void ContestFrame::ReportUnreadSettings() {
  ToolConfig config;
  // One box per file whose problem text is non-empty; a file read without trouble gives no
  // message.
  const std::pair<std::filesystem::path, std::string> unread[] = {
      {ToolConfig::UserFile(), config.UserFileProblem()}, {ToolConfig::MachineFile(), config.MachineFileProblem()}};
  for (const auto &[file, problem] : unread) {
    if (problem.empty()) continue;
    MessageBox box;
    box.text = FillPlaceholder(Tr("Die Einstellungsdatei %s wird nicht gelesen."), file.string()) + "\n" + problem;
    // Only the user file gets the note that changes are not saved; the machine file's box names
    // the file and the problem alone.
    if (file == ToolConfig::UserFile())
      box.text += "\n" + Tr("Hollowmap startet mit den Grundeinstellungen und lässt die Datei, wie sie ist;\n"
                            "in diesem Lauf geänderte Einstellungen werden nicht gespeichert.");
    box.caption = Tr("Fehler !");
    box.icon = MessageIcon::Error;
    Boxes().Show(box);
  }
}

void ContestFrame::ReportUnstoredValue(const std::string &text) {
  // insert returns false for a text already in the set, so each distinct text is shown once for
  // the frame's whole life.
  if (!unstoredTold_.insert(text).second) return;
  MessageBox box;
  box.text = text;
  box.caption = Tr("Fehler !");
  box.icon = MessageIcon::Error;
  Boxes().Show(box);
}

void ContestFrame::BuildMenus() {
  auto file = new wxMenu;
  AppendItem(*file, kCmdQuit, "&Beenden\tAlt-X", "Programm beenden");

  auto task = new wxMenu;
  AppendItem(*task, kCmdShowDetails, "&Flugdetails anzeigen/verbergen...\tF12",
             "Zeigt oder verbirgt den Dialog mit den Flugdetails", wxITEM_CHECK);
  AppendItem(*task, kCmdFreeDistance, "Freie &Strecke (3 Wendepunkte)\tCtrl-3", "Freie Strecke (Flug über 3 Wendepunkte)");
  AppendItem(*task, kCmdTriangle, "&Dreieck\tCtrl-T", "Dreiecksflug");
  AppendItem(*task, kCmdFaiTriangle, "FA&I Dreieck\tCtrl-F", "FAI Dreiecksflug");
  AppendItem(*task, kCmdCalculate, "&Berechnen", "Berechnung ausführen");

  auto accuracy = new wxMenu;
  AppendItem(*accuracy, kCmdAccuracyFastest, "&Schnellste Berechnung",
             "Optimiert schnell, aber unter Umständen etwas ungenau", wxITEM_RADIO);
  AppendItem(*accuracy, kCmdAccuracyStandard, "Standar&d Berechnung",
             "Optimierung ideal für Tracks unter 4000 Punkten", wxITEM_RADIO);
  // The four radio items form one group because they are appended one after another; their order
  // gives modes 0 to 3 through OnAccuracy.
  AppendItem(*accuracy, kCmdAccuracyExact, "G&enaue Berechnung", "Optimiert genau, dauert lange", wxITEM_RADIO);
  AppendItem(*accuracy, kCmdAccuracyFinest, "&Genauste Berechnung", "Optimiert sehr genau, dauert sehr lange",
             wxITEM_RADIO);
  auto factors = new wxMenu;
  AppendItem(*factors, kCmdFactorsXc, "XCompetition Faktoren (SHV,etc)", "XCompetition 1.0, 1.2 und 1.4", wxITEM_RADIO);
  AppendItem(*factors, kCmdFactorsOlc, "OLC Faktoren (DHV)", "OLC Faktoren 1.5, 1.75 und 2.0", wxITEM_RADIO);

  auto settings = new wxMenu;
  AppendItem(*settings, kCmdSettings, "&Grundeinstellungen...", "Grundeinstellungen");
  settings->AppendSubMenu(accuracy, TrWx("Optimierung"), TrWx("Optimierung einstellen"));
  settings->AppendSubMenu(factors, TrWx("Faktoren f. Optimierung"), TrWx("Faktoren für die Task Optimierung"));

  auto bar = new wxMenuBar;
  bar->Append(file, TrWx("&Datei"));
  bar->Append(task, TrWx("&Aufgabe"));
  bar->Append(settings, TrWx("&Einstellungen"));
  SetMenuBar(bar);

  // These checks match the start values that ApplyStoredSettings sets. The result commands and
  // Calculate stay off until a computation has run.
  bar->Check(kCmdAccuracyExact, true);
  bar->Check(kCmdFactorsXc, true);
  EnableResultCommands(false, false);
}

void ContestFrame::BuildToolBar() {
  wxToolBar *bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE | wxBORDER_SIMPLE, wxID_ANY, "toolBar");
  bar->SetToolBitmapSize(wxSize(32, 32));
  bar->SetMargins(4, 6);
  bar->AddTool(kCmdCalculate, TrWx("&Berechnen"), wxXmlResource::Get()->LoadBitmap("CALCULATE"),
               TrWx("Berechnung ausführen"));
  bar->Realize();
  // The tool is added and realised first, then disabled. Compute turns it on through
  // EnableResultCommands.
  bar->EnableTool(kCmdCalculate, false);
}

void ContestFrame::ApplyStoredSettings() {
  ToolConfig config;
  // Accuracy always starts at the exact mode whatever was stored: 2 is kCmdAccuracyExact 15 minus
  // kCmdAccuracyFastest 13, the same mapping OnAccuracy uses.
  app_.accuracyMode = kStartAccuracyMode;
  app_.factorSet = 0;
  app_.configurationList = config.Read(keys::kConfigurations, "");
  app_.utcText = config.Read(keys::kUtc, " 00:00");
  app_.region = static_cast<int>(ParseLeadingInt(config.Read(keys::kRegion, "0")).value_or(0));
  // Missing or unparseable text gives 0 through value_or. For example, a stored "1" gives
  // factorSet 1, and the next line checks the OLC item.
  app_.factorSet = static_cast<int>(ParseLeadingInt(config.Read(keys::kCompetition, "0")).value_or(0));
  GetMenuBar()->Check(kCmdAccuracyExact, true);
  GetMenuBar()->Check(app_.factorSet ? kCmdFactorsOlc : kCmdFactorsXc, true);
  MoveToStoredRect(*this, keys::kPosition, keys::kPositionMaximized, kDefaultPosition);
}

bool ContestFrame::Show(bool show) {
  if (!show) rect_.Leaving(*this);
  return wxFrame::Show(show);
}

int ContestFrame::StartUp(const std::vector<std::string> &args) {
  app_.profileName = "Standard";
  SetTitle("Quillbar");
  ReportUnreadSettings();
  // A settings file that is there but was not read makes no first start.
  if (ToolConfig().UserFileProblem().empty() && !ToolConfig().Read(keys::kPosition)) {
    // First start: the pilot's data come before anything is read.
    OptionDlg options(this, app_);
    ShowModalDialog(options);
    SetTitle(TitleWithProfile(app_));
  }
  ApplyStoredSettings();
  app_.speedLimit = 200;
  app_.startPlaceText.clear();
  app_.LoadProfile(app_.result);

  // A call without arguments only shows the box; start-up goes on, and with no file name it
  // returns 0 with the frame empty.
  CommandLine line = ParseCommandLine(args);
  if (line.noArguments) {
    MessageBox box;
    box.text = Tr("Quillbar version of Hollowma called without valid parameters");
    box.caption = Tr("Information");
    box.icon = MessageIcon::Information;
    Boxes().Show(box);
  }
  if (line.outputFolder) app_.outputFolder = *line.outputFolder;
  // A factor set given on the command line overrides the stored one. The menu check is moved as
  // well, so the menu and the computation agree.
  if (line.factorSet) {
    app_.factorSet = *line.factorSet;
    GetMenuBar()->Check(app_.factorSet ? kCmdFactorsOlc : kCmdFactorsXc, true);
  }
  if (!line.fileName) return 0;

  TrackData &data = view_->Data();
  data.fileName = *line.fileName;
  app_.result.igcPath = *line.fileName;
  app_.fileGiven = true;
  app_.claimWritten = false;
  // A claim of an earlier run must not pass for this run's when this one writes none.
  RemoveClaim(ClaimFilePath(app_.outputFolder, data.fileName));
  // The title and the view change only after a successful read; on failure the frame keeps its
  // start title.
  if (data.ReadIgcFile(app_, app_.result, Boxes()) != 0) return 8;
  SetTitle(wxString::FromUTF8(ShownText(*line.fileName)));
  view_->FitToWindow();
  view_->Refresh();
  // The dialog is made before Compute, so it stands above the frame while the first computation
  // runs.
  EnsureDetails();
  Compute();
  return 0;
}

bool ContestFrame::Compute() {
  // The progress window and the modal questions run event loops, so this guard keeps a second
  // request from starting a nested computation.
  if (computing_) return false;
  app_.LoadProfile(app_.result);
  if (PilotNamesDiffer(app_.filePilotName, app_.result.name)) {
    MessageBox box;
    box.text = Tr("Pilotenname in der Datei weicht vom Pilotennamen im gewählten Profil ab");
    box.caption = Tr("Profil");
    box.buttons = MessageButtons::OkCancel;
    // Cancel stops before computing_ is set and before anything is counted, so the commands and
    // the old result stay as they were.
    if (Boxes().Show(box) == MessageAnswer::Cancel) return false;
  }

  computing_ = true;
  EnableAllCommands(false);
  // The counter rises only for computations that get past the pilot-name check.
  ++computations_;
  TrackData &data = view_->Data();
  OptimiseStatus status;
  {
    // The progress window lives only in this block and is gone before the start-place question
    // opens.
    ProgressDlg progress(nullptr);
    progress.Show();
    progress.Update();
    status = data.RunOptimisation(app_, progress, Boxes());
    progress.Hide();
  }
  // The start place is asked only after a finished optimisation; a stopped one goes straight on to
  // MakeResult.
  if (status == OptimiseStatus::Done && NeedsStartPlace(app_.result.startPlace)) {
    ParamDlg question(view_, app_);
    ShowModalDialog(question);
    app_.TakeStartPlaceAnswer(app_.result, question.Place(), question.Utc(), question.RegionIndex());
  }
  const bool done = status == OptimiseStatus::Done;
  // Without a result this removes the claim of the computation before.
  app_.claimWritten = data.MakeResult(app_, app_.result, kBestResultType, Boxes());
  if (done) {
    view_->Refresh();
    ShowDetails();
  }
  computing_ = false;
  // All top menus come back first; the call after it then sets the single result items and
  // Calculate.
  EnableAllCommands(true);
  // Without a result there is nothing to switch to; computing again stays open.
  EnableResultCommands(done, true);
  // The close runs from the event loop after Compute has returned. By then computing_ is false, so
  // OnClose destroys the frame instead of vetoing again.
  if (closeRequested_) CallAfter([this] { Close(); });
  return done;
}

void ContestFrame::ShowResult(int type) {
  // Switching needs a finished result. The claim is remade for the chosen type, so claimWritten
  // follows the shown result.
  if (computing_ || !view_->Data().result) return;
  app_.claimWritten = view_->Data().MakeResult(app_, app_.result, type, Boxes());
  view_->Refresh();
  ShowDetails();
}

TaskDlg &ContestFrame::EnsureDetails() {
  // The dialog is made once and then reused; later calls only refresh and show it.
  if (!details_) {
    details_ = new TaskDlg(this);
    // It shows during the start computation, before the frame does.
    StandAboveOwner(*details_, *this);
    details_->ShowResult(app_.result);
    // The check mark of F12 follows the dialog, also when its close box hides it.
    details_->SetOnHidden([this] { GetMenuBar()->Check(kCmdShowDetails, false); });
  }
  return *details_;
}

void ContestFrame::ShowDetails() {
  // The content is refreshed before Show, so the dialog never appears with an older result.
  EnsureDetails().ShowResult(app_.result);
  details_->Show();
  GetMenuBar()->Check(kCmdShowDetails, true);
}

void ContestFrame::EnableResultCommands(bool resultCommands, bool calculate) {
  wxMenuBar *bar = GetMenuBar();
  // For example, (false, true) after a stopped computation turns off the three result items and
  // keeps Calculate on in the menu and the tool bar.
  for (int id : {kCmdFreeDistance, kCmdTriangle, kCmdFaiTriangle}) bar->Enable(id, resultCommands);
  bar->Enable(kCmdCalculate, calculate);
  if (wxToolBar *tools = GetToolBar()) tools->EnableTool(kCmdCalculate, calculate);
}

void ContestFrame::EnableAllCommands(bool enable) {
  wxMenuBar *bar = GetMenuBar();
  // Whole top menus are turned off, Quit and F12 included; a window close still reaches OnClose,
  // which defers it.
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, enable);
  if (wxToolBar *tools = GetToolBar()) tools->Enable(enable);
}

void ContestFrame::OnQuit(wxCommandEvent &) { Close(true); }

void ContestFrame::OnShowDetails(wxCommandEvent &event) {
  if (computing_) return;
  // IsChecked gives the state after the toggle, so an unchecked item means the user asked to hide
  // the dialog.
  if (!event.IsChecked()) {
    if (details_) details_->Hide();
    return;
  }
  EnsureDetails().Show();
}

void ContestFrame::OnResultType(wxCommandEvent &event) {
  switch (event.GetId()) {
    case kCmdFreeDistance: ShowResult(kFreeDistance); break;
    case kCmdTriangle: ShowResult(kFlatTriangle); break;
    case kCmdFaiTriangle: ShowResult(kFaiTriangle); break;
    default: break;
  }
}

// The two settings take effect at the next computation (a running one has
// already taken its values), so the menu and the settings always agree.
void ContestFrame::OnAccuracy(wxCommandEvent &event) { app_.accuracyMode = event.GetId() - kCmdAccuracyFastest; }

// Id 18 minus 17 gives factor set 1 (OLC), and id 17 gives 0 (XCompetition). The destructor stores
// this value as the competition.
void ContestFrame::OnFactors(wxCommandEvent &event) { app_.factorSet = event.GetId() - kCmdFactorsXc; }

void ContestFrame::OnCalculate(wxCommandEvent &) {
  // Calculate needs a loaded track; without a file on the command line there is none to compute.
  if (computing_ || !view_->Data().track) return;
  Compute();
}

void ContestFrame::OnExport(wxCommandEvent &) { ExportTrack(this, view_->Data(), app_.outputFolder); }

void ContestFrame::OnSettings(wxCommandEvent &) {
  if (computing_) return;
  OptionDlg options(this, app_);
  // The title changes only on OK, because a cancelled dialog leaves the profile name as it was.
  if (ShowModalDialog(options) == wxID_OK) SetTitle(TitleWithProfile(app_));
}

void ContestFrame::OnClose(wxCloseEvent &event) {
  if (computing_) {
    // The computation still uses the track and the result: the frame goes
    // once it has ended.
    closeRequested_ = true;
    // When the close cannot be vetoed, the handler returns without destroying the frame.
    if (event.CanVeto()) event.Veto();
    return;
  }
  // The flight data window goes with the frame: its rect is kept while it
  // still stands on the screen, not as the program last learnt it.
  if (details_) details_->Hide();
  Destroy();
}

}  // namespace hm
