#include "playlog/song_rules.h"
