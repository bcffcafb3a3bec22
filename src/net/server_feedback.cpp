#include "net/server_feedback.h"
