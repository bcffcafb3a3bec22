#pragma once

namespace tv {

// The program's about box: what it is and who makes it.
class AboutDialog {
public:
    virtual ~AboutDialog() = default;
    virtual void show() = 0;
};

} // namespace tv
