#include "app/gui/QBPrintCmds.h"

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "util/USafeFormat.h"
#include "util/gui/UPrtHelp.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include "app/gui/QBMain.h"
#include "app/gui/QBPgLayt.h"
#include "util/UUserDialogs.h"

void SetPrintFontFor(printerT &printer, const QbChildWindowIntf &child) {
  const bool flight = child.ChildKind() == ChildKindET::ckFlightEC || child.ChildKind() == ChildKindET::ckPolarEC;
  const printFontT &font = flight ? qbFlightPrintFont : qbListPrintFont;
  printer.FontName = font.Name;
  printer.SetLineHeight(font.LineHeight > 0 ? font.LineHeight : 35);
}

void PrintActiveChild(TMainForm &main) {
  wxLogDebug("->TMainForm.DoOnPrintExecute");
  struct exitTraceT {
    ~exitTraceT() { wxLogDebug("<-TMainForm.DoOnPrintExecute"); }
  } exitTrace;
  QbChildWindowIntf *child = main.ActiveChildIntf();
  if (!child) return;
  printerT &printer = main.Printer();
  SetPrintFontFor(printer, *child);
  printer.CurPage = 0;
  try {
    printer.PrintWithDialog(&main, child);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

void PreviewActiveChild(TMainForm &main) {
  QbChildWindowIntf *child = main.ActiveChildIntf();
  if (!child) return;
  printerT &printer = main.Printer();
  SetPrintFontFor(printer, *child);
  try {
    printer.Preview(&main, child);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

void InstallPrintPageTexts() {
  SetPrintPageTexts([] {
    const wxDateTime today = wxDateTime::Today();
    const std::string stored = SafeFormat(
        "%04d.%02d.%02d", {today.GetYear(), static_cast<int>(today.GetMonth()) + 1, static_cast<int>(today.GetDay())});
    return printPageTextsT{qbIdentity.ProductName, qbIdentity.VersionText, FlDateToStr(stored)};
  });
}

void InstallPrintCommands(TMainForm &main) {
  InstallPrintPageTexts();
  main.SetActionHandler(ActionET::acPrint, PrintActiveChild);
  main.SetActionHandler(ActionET::acPreview, PreviewActiveChild);
  main.SetActionHandler(ActionET::acPrinterSetup, [](TMainForm &m) {
    try {
      m.Printer().SetupDialog(&m, m.ActiveChildIntf());
    } catch (const std::exception &e) {
      ShowMessage(e.what(), MsgIconET::miErrorEC);
    }
  });
  main.SetActionHandler(ActionET::acPageLayout, [](TMainForm &) {
    if (PageLayoutDlg) PageLayoutDlg->Execute();
  });
  main.SetFirstShowHook([](TMainForm &m) {
    // A window closed before its first show makes no dialog.
    if (!PageLayoutDlg && !m.IsBeingDeleted()) {
      auto *dlg = new TPageLayoutDlg(&m, m.Printer());
      dlg->Hide();
    }
  });
}
