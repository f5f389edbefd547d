// The instrument families built into the program, registered in one place
// so that the program and its tests fill the type table alike.
#pragma once

// Fills the download, directory and decoding slots of every type with the
// routines of its family: the plain IGC file, K060, NV, L000, N000, M000
// and N079. The settings windows are registered apart, by the shell.
void RegisterInstFamilyRoutines();
