// Data exchange of a check box: 1 when ticked, 0 when not.
#pragma once

#include <QAbstractButton>

#include "platform/dialog.h"

namespace vantor::platform {

inline void DDX_Check(CDataExchange* pDX, int id, int& value) {
  auto* box = dynamic_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(id));
  if (box == nullptr) return;
  if (pDX->m_bSaveAndValidate) value = box->isChecked() ? 1 : 0;
  else box->setChecked(value != 0);
}

}  // namespace vantor::platform
