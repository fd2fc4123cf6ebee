// Headers that nearly every test reads, compiled once for all tests (tests/CMakeLists.txt).
// Each test still includes what it uses, so it compiles the same without this header.
#pragma once

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
