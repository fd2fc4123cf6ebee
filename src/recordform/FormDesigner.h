#pragma once
// The record form's design tool bar "设计工具条" and the switch in and out of design mode: the
// layout page the tools act on, the tools enabled only while designing, the page colour, and the
// once-a-second sync of the tool bar with the control last pressed.

#include "recordform/core/DesignElements.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class FormFormatTools;
class QAction;
class QTimer;
class QToolBar;
class TfrmMdiChildNew;
class TSizerPanel;

class FormDesigner : public QObject {
    Q_OBJECT
public:
    explicit FormDesigner(TfrmMdiChildNew& form);

    // Makes the tools; only the switch is enabled until design mode is on.
    void install();
    // Puts the tools and the formatting controls on the form's design tool bar, once (the bar is
    // made when first wanted: TfrmMdiChildNew::designBar()).
    void placeTools(QToolBar* bar);

    void Design1Click();      // the design-mode switch
    void Design2Click();      // a user label
    void Design3Click();      // a bevel frame
    void Design6Click();      // a shape line
    void Design5Click();      // a picture
    void Design7Click();      // a video
    void Design4Click();      // deletes the control last pressed
    void ToolButton31Click(); // the relation dialog, as the detail tool bar opens it
    void btnBackColorClick();
    void EnableDesignToolbar();
    void Timer1Timer();

    // The surface of the layout page the tools act on: the active one when the form has more
    // than one layout page, else the first.
    TSizerPanel* currentSurface() const;

    bool InDesignMode = false;
    QToolBar* ToolBar2 = nullptr; // null until placeTools()
    QAction* Design1 = nullptr;
    QAction* Design2 = nullptr;
    QAction* Design3 = nullptr;
    QAction* Design6 = nullptr;
    QAction* Design5 = nullptr;
    QAction* Design7 = nullptr;
    QAction* Design4 = nullptr;
    QAction* btnBackColor = nullptr;
    QAction* ToolButton31 = nullptr;
    QTimer* Timer1 = nullptr;
    // The formatting controls after the tools.
    FormFormatTools* FormatTools = nullptr;

    // The numbers of the elements made so far, from the layout and the tools.
    zel::form::ElementCounters Counters;

    // Asks for the page colour, a file (filter, title) and a yes/no question (replaced by tests).
    std::function<QColor(const QColor& initial)> chooseColor;
    std::function<QString(const QString& filter, const QString& title)> chooseFile;
    std::function<bool(const QString& text)> ask;

private:
    // Puts a new element on the current page, as the layout would, and lets the page take it over.
    QWidget* addElement(const zel::form::LayoutElement& element);
    // The layout's count key increased by one.
    void countInLayout(const QString& key);
    // The page takes over its changed set of controls.
    void refreshSurface();
    zel::form::ElementFolders folders() const;

    TfrmMdiChildNew& form_;
    QList<QAction*> tools_; // Design1 .. ToolButton31, in the tool bar's order
    QPointer<TSizerPanel> designing_; // the surface design mode was switched on for
};
