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

void runImageFilesPanel(platform::CDialog& mainPanel, ToolJobs& jobs) {
  // The closing panel asks its job to stop; the main panel waits for it before it quits.
  imagegen::CSelImgFiles panel(mainPanel.services(), jobs.image());
  panel.DoModal();
}

void runVoiceDataPanel(platform::CDialog& mainPanel, ToolJobs& jobs) {
  // Every opening shares the one voice job: it goes on after Cancel and shows in the next one.
  voicegen::CSelWavFiles panel(mainPanel.services(), jobs.voice());
  panel.DoModal();
}

void runStationPanel(platform::CDialog& mainPanel, download::station::StationSettings settings,
                     QPointer<CStationDlg>& open) {
  StationPanelOptions options;
  options.ui = mainPanel.services();
  options.settings = std::move(settings);
  CStationDlg panel(std::move(options));
  open = &panel;
  panel.DoModal();
  open = nullptr;
}

}  // namespace vantor::app
