#pragma once

#include <QString>

// The program folder: where config.txt, pack.ini, settingSave.ini, log/ and temp/ live.
// It is the executable's folder unless the environment variable TARNWICK_PROGRAM_DIR names
// another one (tests point it at a temporary folder). This is the only place that builds it.
QString programDir();

// The main program's file name in the program folder: what the updater restarts and what the
// process list is searched for.
inline constexpr char kMainProgramFileName[] = "TarnwickCAD";
