#pragma once

#include "platform/tcp_socket.h"
