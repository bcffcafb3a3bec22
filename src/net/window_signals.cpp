#include "net/window_signals.h"
