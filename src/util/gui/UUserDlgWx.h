// The wx implementation of the user-dialog seam (util/UUserDlg.h).
#pragma once

#include "util/UUserDlg.h"

// Installs wx message boxes and file and folder dialogs as UserDialogs().
void InstallWxUserDialogs();
