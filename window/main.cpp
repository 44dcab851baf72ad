#include <QApplication>
#include <memory>

#include "TForm1.h"
#include "core/Simulation.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    auto sim = std::make_unique<quorvale::Simulation>();
    quorvale::TForm1 form(*sim);
    form.show();
    return QApplication::exec();
}
