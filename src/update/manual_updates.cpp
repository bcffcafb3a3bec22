#include "update/manual_updates.h"
