#include "app/tool_panels.h"

#include "headergen/header_gen_dlg.h"
#include "imagegen/sel_img_files.h"
#include "voicegen/sel_wav_files.h"

namespace vantor::app {

// Each panel is made for one opening (so it starts from its defaults), without a parent, with
// the main panel's message box and file dialog services, and destroyed when it closes.

void runHeaderGenPanel(platform::CDialog& mainPanel) {
  headergen::CHeaderGenDlg panel(mainPanel.services());
  panel.DoModal();
}

void runImageFilesPanel(platform::CDialog& mainPanel) {
  imagegen::CSelImgFiles panel(mainPanel.services());
  panel.DoModal();
}

void runVoiceDataPanel(platform::CDialog& mainPanel) {
  voicegen::CSelWavFiles panel(mainPanel.services());
  panel.DoModal();
}

}  // namespace vantor::app
