// The tool panels the main panel opens: Header Generation (button 1027), the image files
// panel (button 1021, reached from the Tools menu) and the voice data panel (command 1017,
// reached from the Tools menu). Each call runs its panel modally, without a parent, and
// returns when it has closed; the result is not used. The panels use the main panel's message
// box and file dialog services; a generator job that outlives its panel is left in `jobs`.
#pragma once

#include "app/tool_jobs.h"
#include "platform/dialog.h"

namespace vantor::app {

void runHeaderGenPanel(platform::CDialog& mainPanel);
void runImageFilesPanel(platform::CDialog& mainPanel, ToolJobs& jobs);
void runVoiceDataPanel(platform::CDialog& mainPanel, ToolJobs& jobs);

}  // namespace vantor::app
