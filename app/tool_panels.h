// The tool panels the main panel opens: Header Generation (button 1027), the image files
// panel (button 1021, reached from the Tools menu), the voice data panel (command 1017,
// reached from the Tools menu) and the production station panel (the Tools menu). Each call
// runs its panel modally, without a parent, and returns when it has closed; the result is not
// used. The panels use the main panel's message box and file dialog services; a generator job
// that outlives its panel is left in `jobs`.
#pragma once

#include <QPointer>

#include "app/station_dlg.h"
#include "app/tool_jobs.h"
#include "platform/dialog.h"

namespace vantor::app {

void runHeaderGenPanel(platform::CDialog& mainPanel);
void runImageFilesPanel(platform::CDialog& mainPanel, ToolJobs& jobs);
void runVoiceDataPanel(platform::CDialog& mainPanel, ToolJobs& jobs);
// The station downloads the release `settings` names; `open` points to the panel while it is
// open (a signal stops its station through it). The panel closes only once its station has
// ended.
void runStationPanel(platform::CDialog& mainPanel, download::station::StationSettings settings,
                     QPointer<CStationDlg>& open);

}  // namespace vantor::app
