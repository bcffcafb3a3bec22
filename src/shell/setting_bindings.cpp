#include "shell/setting_bindings.h"

#include "shell/numbers.h"

#include <utility>

namespace tv::bindings {

void bindText(Settings& settings, TextBox& box, std::string key)
{
    box.onChange = [&settings, &box, key = std::move(key)] { settings.SaveSetting(key, box.text()); };
}

void bindTick(Settings& settings, CheckBox& box, std::string key)
{
    box.onClick = [&settings, &box, key = std::move(key)] {
        settings.SaveSetting(key, numbers::boolText(box.ticked()));
    };
}

void bindMouseTick(Settings& settings, CheckBox& box, std::string key)
{
    box.onMouseUp = [&settings, &box, key = std::move(key)] { settings.SaveSetting(key, std::to_string(box.value())); };
}

} // namespace tv::bindings
