#include "update/update_scheduler.h"
