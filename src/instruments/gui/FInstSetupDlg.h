// The instrument settings dialog: the modal window in which the user edits
// the settings, waypoints, airspaces and service data of one instrument
// family. It does not know the family: it is made with a factory of a
// settings frame (FInstSetupFrame.h), places the frame between the page
// tree on the left and the button column on the right, and drives it
// through the frame's virtual operations.
//
// When it first shows, it loads the settings file remembered for the
// configured instrument type (settings "Vario", value "CfgFile<type name>",
// else "Default/Default <type name>.<ext>" beside the program). A missing
// or unreadable file, or one of another type, puts the reason on the empty
// page and reads the settings from the instrument instead; when that fails
// the dialog closes with Cancel, so the pages never show without settings.
// Closing (OK, Cancel or the window's close box) asks about every changed
// document; Cancel keeps the dialog open.
#pragma once

#include <wx/treectrl.h>

#include "forms/TInstSetupDlg.h"
#include "instruments/gui/FInstSetupFrame.h"
#include "util/gui/ULangForms.h"

#include <wx/imaglist.h>

#include <functional>
#include <string>

// Makes the family's frame as a child of the given parent.
using instSetupFrameFactoryT = std::function<TInstSetupFrame *(wxWindow *parent)>;

class TInstSetupDlg : public llFormT<TInstSetupDlgBase> {
 public:
  TInstSetupDlg(wxWindow *owner, const instSetupFrameFactoryT &frameClass);
  ~TInstSetupDlg() override;

  // "COM<n>" of the configured instrument port.
  static std::string GetPortName();
  // The caption: text 1201 with the active document's file name (at most
  // 60 characters, "..." in the middle) and "*" when it is changed; text
  // 506 on pages without a document. Every first "&" is removed.
  void UpdateCaption();
  // Reads the settings from the instrument in place of a file that could
  // not be used (queued by the first show).
  void WMReceiveSettings();

  TInstSetupFrame *Frame() const { return frame_; }
  wxTreeCtrl *PageTree() const { return tvPageTree; }
  wxButton *LoadButton() const { return bnLoad; }
  wxButton *SaveButton() const { return bnSave; }
  wxButton *ReceiveButton() const { return bnReceive; }
  wxButton *SendButton() const { return bnSend; }
  wxButton *OkButton() const { return bnOk; }
  wxButton *CancelButton() const { return bnCancel; }
  // Ends the dialog with a result (wxID_OK, wxID_CANCEL): the modal loop
  // returns it; a dialog shown without one hides.
  void Finish(int result);
  // True once the dialog has ended.
  bool Finished() const { return closing_; }

  // Selects the page of a node as a click would.
  void SelectPage(const wxTreeItemId &node);

 private:
  void DoOnFormCreate();
  void DoOnFormShow();
  bool DoOnFormClose();
  void DoOnPageTreeChange(wxTreeEvent &event);
  void PageTreeChanged(const wxTreeItemId &node);
  // Load, save, receive and send as the active page and the loaded
  // settings allow: shown on pages with a document; save and send need
  // settings of a known type, send a port too.
  void UpdateButtons();
  void MarkPath(const wxTreeItemId &selected);
  void FitPageTree();
  void DoOnClose(wxCloseEvent &event);
  void DoOnButton(wxCommandEvent &event);
  void ShowErrorLabel(bool error);

  TInstSetupFrame *frame_ = nullptr;
  wxImageList imlIndex_;
  bool shown_ = false;
  bool closing_ = false;
};

// Shows the settings dialog with the frame of `frameClass` modally over
// owner; wxID_OK or wxID_CANCEL.
int ExecuteInstSetupDlg(wxWindow *owner, const instSetupFrameFactoryT &frameClass);

// What the program gives the settings dialog: the help book opened at a
// context, and the printer of the pages' Print commands (null: none).
struct instSetupServicesT {
  std::function<void(int context)> help;
  std::function<printerT *()> printer;
};

// Puts the settings dialog with the N079 frame into the settings-form slot
// of the types 23 and 24.
void RegisterInstSetupDlg(instSetupServicesT services);
