// The comparison for start-up and memory: a plain Qt window with the same kinds of widgets as the
// main window and none of the program. Reports its first paint as the program does.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "app/first_paint_report.h"

namespace {

class BareWindow : public QWidget
{
public:
    BareWindow()
    {
        setWindowTitle(QStringLiteral("Bare"));
        setFixedSize(800, 560);
        auto* group = new QGroupBox(this);
        group->setGeometry(16, 56, 240, 328);
        auto* picture = new QLabel(group);
        picture->setGeometry(26, 56, 184, 248);
        auto* caption = new QLabel(QStringLiteral("点击上方连接即可复制地址到剪切板"), this);
        caption->setGeometry(128, 512, 360, 40);
        auto* button = new QPushButton(QStringLiteral("搜索"), this);
        button->setGeometry(304, 7, 96, 41);
        auto* edit = new QLineEdit(QStringLiteral("搜索内容"), this);
        edit->setGeometry(17, 12, 280, 32);
        const struct
        {
            QRect place;
            QStringList titles;
        } lists[] = {
            {{264, 64, 368, 320}, {QStringLiteral("类型"), QStringLiteral("名称"), QStringLiteral("跳转地址")}},
            {{15, 387, 616, 120}, {QStringLiteral("连接"), QStringLiteral("密码")}},
            {{640, 64, 152, 448}, {QStringLiteral("全网热搜")}},
        };
        for (const auto& list : lists) {
            auto* model = new QStandardItemModel(0, static_cast<int>(list.titles.size()), this);
            model->setHorizontalHeaderLabels(list.titles);
            auto* view = new QTableView(this);
            view->setModel(model);
            view->setGeometry(list.place);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    BareWindow window;
    app::ReportFirstPaint(window);
    window.show();
    return QApplication::exec();
}
