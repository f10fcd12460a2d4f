// Precompiled header of the test executables: the shared one's Qt and standard headers, and
// the Qt Test, Qt Widgets and QCoro headers nearly every test class includes. Only headers that
// hardly ever change: a project header here would recompile every test unit on each edit.
#pragma once
#ifdef __cplusplus
#include "pch.h"
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QTableView>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#endif
