#pragma once

#include "streams/server_row_settings.h"

namespace tv {

// The settings dialog of one streaming-server row.
class ServerRowDialog {
public:
    virtual ~ServerRowDialog() = default;
    // Row `row` (0 to 3); true when accepted, with `settings` then holding
    // what was chosen.
    virtual bool edit(int row, ServerRowSettings& settings) = 0;
};

} // namespace tv
