#pragma once

#include "targets/song_targets_dialog.h"

#include <QPointer>
#include <QWidget>

namespace tv::app {

// The song targets dialog: album art, the station directory, the now-playing
// files and the webhooks, each target with a "Test" button; secrets masked.
class QtSongTargetsDialog final : public SongTargetsDialog {
public:
    bool edit(SongTargetSettings& settings, const SongTargetTest& test) override;

    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QPointer<QWidget> m_owner;
};

} // namespace tv::app
