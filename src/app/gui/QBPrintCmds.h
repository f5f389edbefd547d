// The main window's Print, Print preview, Printer setup and Page layout
// commands: they print or preview the active child window through the
// main window's printer object, with the list or flight print font.
#pragma once

class TMainForm;
class QbChildWindowIntf;
class printerT;

// Registers the four commands and makes the page layout dialog (hidden)
// at the main window's first show.
void InstallPrintCommands(TMainForm &main);

// Page headers and footers take the product name, version and the user's
// date format of the identity and settings (also run by
// InstallPrintCommands).
void InstallPrintPageTexts();

// The commands as the menu runs them; an error is shown in one box.
void PrintActiveChild(TMainForm &main);
void PreviewActiveChild(TMainForm &main);

// Sets the printer's font from the flight print font (flight and polar
// windows) or the list print font (every other window).
void SetPrintFontFor(printerT &printer, const QbChildWindowIntf &child);
