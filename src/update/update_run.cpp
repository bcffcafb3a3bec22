#include "update/update_run.h"
