// The flight list of a log book of 10,000 generated flights on paper: the
// whole list printed to a PDF file (pages per second) and single preview
// pages drawn as the preview draws them (first, middle, last, then in
// reverse; milliseconds per page), with the peak resident memory. Needs a
// display:
//   xvfb-run -a build/bench/bench_print_flight_list
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbPrint.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UPrtPrev.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFlights = 10000;

struct BenchWindow {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_print_" + std::to_string(getpid()));
  TMainForm *main = nullptr;
  BenchWindow() {
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home" / ".config").c_str(), 1);
    fs::copy_file(fs::path(QB_SOURCE_DIR) / "data" / "QBWResEN.lng", dir / "program" / "QBWResEN.lng");
    SetProgramDir(dir / "program");
    const std::string file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file, kFlights, 11);
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, file);
    LoadGlobals(qbreg::kKeyQuillbar);
    RegisterListPrinting();
    main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main->Show();
    for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
    if (MDIDbase) MDIDbase->FocusList(dbListET::dlFlightEC);
  }
  ~BenchWindow() {
    if (MainForm) MainForm->Destroy();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BenchWindow &Window() {
  static BenchWindow w;
  return w;
}

void BM_PrintFlightListToPdf(benchmark::State &state) {
  BenchWindow &w = Window();
  if (!MDIDbase) return state.SkipWithError("no database window");
  printerT &printer = w.main->Printer();
  const fs::path pdf = w.dir / "flights.pdf";
  printer.SetBackend(std::make_unique<pdfPrintBackendT>(pdf.string()));
  long pages = 0;
  for (auto _ : state) {
    printer.SendPrintMsg(MDIDbase, kPrintPrepare);
    printer.Range = {1, printer.PageCount, 1, printer.PageCount, true};
    if (!printer.Print(w.main, MDIDbase)) state.SkipWithError("print aborted");
    pages += printer.PageCount;
  }
  state.counters["pages"] = printer.PageCount;
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["pdf_KiB"] = static_cast<double>(fs::file_size(pdf) / 1024);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_PrintFlightListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// One preview box of 600 x 850 pixels: first, middle, last page, then the
// same in reverse (as paging back through the preview does).
void BM_PreviewPage(benchmark::State &state) {
  BenchWindow &w = Window();
  if (!MDIDbase) return state.SkipWithError("no database window");
  printerT &printer = w.main->Printer();
  printer.SendPrintMsg(MDIDbase, kPrintPrepare);
  TPrintPreview preview(w.main, printer, MDIDbase);
  const int n = printer.PageCount;
  const int order[] = {1, (n + 1) / 2, n, n, (n + 1) / 2, 1};
  wxBitmap bmp(600, 850);
  long drawn = 0;
  double slowest = 0, total = 0;
  for (auto _ : state) {
    for (int page : order) {
      const auto t0 = std::chrono::steady_clock::now();
      {
        wxMemoryDC dc(bmp);
        preview.RenderPage(dc, wxSize(600, 850), page, false);
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      slowest = std::max(slowest, ms);
      total += ms;
      ++drawn;
    }
  }
  state.counters["pages"] = n;
  state.counters["ms_per_page"] = drawn > 0 ? total / static_cast<double>(drawn) : 0;
  state.counters["ms_slowest_page"] = slowest;
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  char *wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (MainForm) MainForm->Destroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
