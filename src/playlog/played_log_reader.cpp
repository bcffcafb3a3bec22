#include "playlog/played_log_reader.h"
