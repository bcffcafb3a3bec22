#pragma once

#include "shell/controls.h"

namespace tv {

// The Amazon tab: the album-art tables and their upload.
struct AlbumArtTabControls {
    CheckBox chkAmazonEnable;
    CheckBox chkAmazonLarge;
    Button cmdTestAmazonFTPUp;
    Button cmdViewLocalAmazon;
    TextBox txtAmazonFTP;
    TextBox txtAmazonFTPUsername;
    TextBox txtAmazonFTPPass;
    TextBox txtAmazonFTPRemotePath;
};

} // namespace tv
