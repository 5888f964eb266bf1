// The tool panels the main panel opens: Header Generation (button 1027), the image files
// panel (button 1021, reached from the Tools menu) and the voice data panel (command 1017,
// reached from the Tools menu). Each call runs its panel modally, without a parent, and
// returns when it has closed; the result is not used.
//
// A panel that is not part of this build yet says so in a message box. When a panel class is
// added, its function here builds and runs it (CHeaderGenDlg, CSelImgFiles, CSelWavFiles).
#pragma once

#include "platform/dialog.h"

namespace vantor::app {

void runHeaderGenPanel(platform::CDialog& mainPanel);
void runImageFilesPanel(platform::CDialog& mainPanel);
void runVoiceDataPanel(platform::CDialog& mainPanel);

}  // namespace vantor::app
