#pragma once

#include "shell/controls.h"
#include "shell/settings.h"

#include <string>

// Write-through bindings: every change of a bound control is stored at once
// under its key.
namespace tv::bindings {

void bindText(Settings& settings, TextBox& box, std::string key);
// "True" or "False" at every click, by mouse, keyboard or code.
void bindTick(Settings& settings, CheckBox& box, std::string key);
// 0 or 1 after a mouse click only; a change by code or keyboard is not stored.
void bindMouseTick(Settings& settings, CheckBox& box, std::string key);

} // namespace tv::bindings
