#pragma once
// The order dialogs over the order list: TfrmOrder orders the navigator entries that share a
// folder (written to usys_system.DispId by id), TfrmOrder1 the departments that share a parent
// (written to usys_org.orderid).

#include "office/OrderListDialog.h"

class TfrmOrder : public OrderListDialog {
    Q_OBJECT
public:
    explicit TfrmOrder(int appId, QWidget* parent = nullptr);
};

class TfrmOrder1 : public OrderListDialog {
    Q_OBJECT
public:
    explicit TfrmOrder1(const QString& departmentKey, QWidget* parent = nullptr);
};

// The order dialog of a department's siblings; 1 (OK) after the order was stored.
int ShowOrgOrder(const QString& departmentKey);
