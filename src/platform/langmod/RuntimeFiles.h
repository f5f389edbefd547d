// The program folder and the files beside the programs.
//
// Settings and language texts name these files the way the Windows build
// stored them ("QBWRESEN.DLL", "QBWResEN.chm", "QBWOlcEN.dll"). The resolver
// turns such a stored name into the file on disk: backslashes are folder
// separators, the name is matched without regard to case, and the Windows
// extension is swapped for ours:
//
//   language module  QBWRes??.dll / QBW432??.dll  ->  QBWRes??.lng
//   help book        *.chm                        ->  *.htb
//   other program    *.dll (contest tool, signer) ->  name without extension
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The folder of the running program (from /proc/self/exe), or the folder
// given to SetProgramDir. Never empty: falls back to the current folder.
std::filesystem::path ProgramDir();

// Makes ProgramDir return `dir` (tests, relocated trees); an empty path
// goes back to the folder of the running program.
void SetProgramDir(const std::filesystem::path &dir);

// What a stored name stands for; rfAutoEC decides by the name itself.
enum class RuntimeFileKindET { rfAutoEC, rfLanguageEC, rfHelpEC, rfProgramEC, rfPlainEC };

// The file name on disk for a stored name, without any folder part:
// "QBWRESEN.DLL" -> "QBWRESEN.lng", "QBWResGE.chm" -> "QBWResGE.htb",
// "QBWOlcEN.dll" -> "QBWOlcEN". Matching against the folder is left to
// ResolveRuntimeFile.
std::string RuntimeFileName(std::string_view stored, RuntimeFileKindET kind = RuntimeFileKindET::rfAutoEC);

// The existing regular file that a stored name stands for: a relative name
// is looked up in `folder` (ProgramDir when empty), an absolute one where
// it points; the last component is matched without regard to case (an exact
// match wins, else the first match in name order). Empty when there is none.
std::optional<std::filesystem::path> ResolveRuntimeFile(std::string_view stored,
                                                        RuntimeFileKindET kind = RuntimeFileKindET::rfAutoEC,
                                                        const std::filesystem::path &folder = {});

// A stored file or folder path with its backslashes read as folder
// separators ("Data\Quillbar.qbdb" -> "Data/Quillbar.qbdb").
std::string StoredPathToNative(std::string_view stored);

// True when `name` is a bare file name: not empty, no folder part ("/" or
// "\"), not "." or "..", no control characters.
bool IsBareFileName(std::string_view name);
