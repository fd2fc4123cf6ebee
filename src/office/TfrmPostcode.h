#pragma once
// The postcode and area-code lookup "邮政编码区号查询系统" over 邮编大全: a tree of the provinces,
// a schematic map with a button per region, the find bar "模糊查询" and the result list, sorted
// by the column whose title is clicked.

#include "library/query/FindRules.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ProvinceMap;

namespace zel {
class LibraryQuery;
}

class TfrmPostcode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPostcode(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    ProvinceMap* Map = nullptr;
    QLineEdit* edtValue = nullptr;   // 查询内容(&E)
    QComboBox* cbField = nullptr;    // 选择项目(&R)
    QPushButton* btnQuery = nullptr; // 查询(&S)
    QTreeWidget* ListView1 = nullptr;

    // Fills the tree: the root "全部" and one node per province in the order of 编号.
    void FillProvinceTree();
    // Lists the rows of one province (a map button or a node of the tree; the root "全部" lists
    // every row).
    void ShowProvincePostcodes(const QString& province);
    // The search of the find bar.
    void btnQueryClick();
    // Sorts the list by a column, ascending, letter case ignored.
    void SortByColumn(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Refills the list from the rows of an open query.
    void CreateListView(zel::LibraryQuery& query);
    void TreeView1Click(QTreeWidgetItem* item);

    bool activated_ = false;
    QList<zel::FindField> fields_; // the fields of 邮编大全 in table order
};
