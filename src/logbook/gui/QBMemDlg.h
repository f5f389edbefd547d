// The editor of a long text held as a stream of bytes that ends in a zero
// byte (the notes of a place). One editor is made at the first use and kept.
#pragma once

#include <optional>
#include <string>

#include "forms/TMemDlg.h"
#include "util/gui/ULangForms.h"

class TMemDlg : public llFormT<TMemDlgBase> {
 public:
  explicit TMemDlg(wxWindow *parent);
  ~TMemDlg() override;
  wxTextCtrl *Memo() const { return Memo1; }
  wxButton *OkButton() const { return btnOk; }
  wxButton *CancelButton() const { return btnCancel; }
};

// The kept editor; null before the first EditMemo.
TMemDlg *MemDlg();

// Edits the text of `stream` (its bytes up to the first zero byte) under
// `title`. With OK after a change the stream is replaced: the whole text and
// one zero byte, or none when the text is empty. True in that case only.
bool EditMemo(std::optional<std::string> &stream, const std::string &title);
