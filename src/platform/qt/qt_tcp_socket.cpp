#include "platform/qt/qt_tcp_socket.h"
