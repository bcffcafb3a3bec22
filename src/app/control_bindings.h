#pragma once

#include "shell/controls.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QWidget;

// Ties each control model to its widget: the model's observer mirrors it
// into the widget (with the widget's signals blocked, so mirroring never
// reads as a user edit), and the user's edits go back through the model's
// setters and events, which run the control's handling.
namespace tv::app {

void bind(TextBox& model, QLineEdit& widget);
void bind(CheckBox& model, QCheckBox& widget);
void bind(ChoiceBox& model, QComboBox& widget);
void bind(ListBox& model, QListWidget& widget);
void bind(Label& model, QLabel& widget);
// `andThen` runs after each mirroring (a tab strip following its frames).
void bind(Label& model, QGroupBox& frame, std::function<void()> andThen = {});
void bind(Button& model, QPushButton& widget);
void bind(MenuItem& model, QAction& action);
void bind(MenuItem& model, QMenu& menu);

} // namespace tv::app
