#include "app/tool_panels.h"

namespace vantor::app {

void runHeaderGenPanel(platform::CDialog& mainPanel) {
  mainPanel.AfxMessageBox("The Header Generation panel is not part of this build yet.");
}

void runImageFilesPanel(platform::CDialog& mainPanel) {
  mainPanel.AfxMessageBox("The image files panel is not part of this build yet.");
}

void runVoiceDataPanel(platform::CDialog& mainPanel) {
  mainPanel.AfxMessageBox("The voice data panel is not part of this build yet.");
}

}  // namespace vantor::app
