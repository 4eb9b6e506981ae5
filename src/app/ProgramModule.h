// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's modules: the windows and the notifications each in a shared
// module of their own, loaded only by the starts that need them, so that the
// program itself links Qt Core alone and a start that ends at once (the
// login start, the shell's commands) loads nothing more.
#include <QByteArray>

// The address of the function entry in the module fileName, found beside
// the program in the build folder, or in the module folder once installed;
// nullptr when it cannot be found or loaded, with the reason in why.
void *programModuleEntry(const char *fileName, const char *entry, QByteArray &why);
