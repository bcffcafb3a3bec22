#pragma once

namespace tv {

// The streaming-server rows of the window, each with its status panel.
inline constexpr int kServerCount = 4;

} // namespace tv
