#pragma once

#include <QDialog>

class QPushButton;
class QHBoxLayout;

// The small dialogs of the designer: F3 confirms, F4 and F12 close, Enter moves to the next box and
// confirms on the last one. confirm() checks the input and accepts.
class ReportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDialog(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    virtual void confirm() { accept(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A row with 确定[F3] and 关闭[F12] (captions may be changed).
    QHBoxLayout* buttonRow(const QString& ok = QStringLiteral("确定[F3]"),
                           const QString& close = QStringLiteral("关闭[F12]"));
    // The boxes Enter walks through, in order.
    void addInput(QWidget* box) { m_inputs.append(box); }

private:
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QList<QWidget*> m_inputs;
};
