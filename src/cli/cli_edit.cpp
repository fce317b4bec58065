/*
 * Runs a scripted editing session on one design file. The arguments are split into an input, an
 * output and operation texts, and the texts are all parsed before the input is opened. The
 * operations are then applied in order to a SealDocument through an EditSession, and the
 * document's bitmap is written once the session has finished. An operation that is refused
 * therefore ends the command before the -o file is written.
 */
#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"

#include "base/hanko_error.h"
#include "shapes/edit_script.h"
#include "document/design_file.h"

namespace hanko::cli {

namespace {

void printUsage(QTextStream &s)
{
    s << "usage: hanko edit DESIGN.png -o OUT.png OP...\n"
         "Applies the operations in order, as the editor would, and writes the design file.\n"
         "operations:\n"
         "  fill:X,Y                 fill tool\n"
         "  round:X1,Y1,X2,Y2        rounded corner tool\n"
         "  square:X1,Y1,X2,Y2       square corner tool\n"
         "  select-rect:X1,Y1,X2,Y2  rectangle selection\n"
         "  select-point:X,Y         the connected stroke under a point\n"
         "  select-all               the whole design\n"
         "  move:DX,DY  grow:DX,DY  thick:FX,FY\n"
         "  bend:SIDE,DX,DY          SIDE one of top, buttom, center, left, right\n"
         "  stretch:on|off           expand while moving or bending (reset by a selection, ok, delete)\n"
         "  dup  mirror  delete  ok  the floating selection's commands\n"
         "  size:ITEM                apply a material size (10 ... 18, 角9 ... 角24)\n"
         "  style                    the white/red text toggle\n"
         "  pen:W:X1,Y1;X2,Y2;...    a pen stroke of width W (1-10) through the points\n"
         "  erase:W:X1,Y1;X2,Y2;...  the same, erasing\n"
         "  line:X1,Y1,X2,Y2[:shift] the straight line tool (shift: locked to an axis)\n"
         "  select-poly:X1,Y1;...    polygon selection; the last point closes it\n"
         "  reselect  invert         select the last result again; invert the selection\n"
         "  undo  redo               one action back or forward (a stroke, a fill, a whole selection\n"
         "                           from its lift to ok or delete, a size, an opened file); undo while\n"
         "                           a selection floats drops that selection\n"
         "  open:DESIGN.png          open another design file (one step of the history)\n"
         "  paste:PICTURE.png        a picture as the floating selection (dark ink, or this program's green)\n"
         "  copy:OUT.png             the floating selection as the clipboard gets it\n"
         "A selection must end with ok or delete before the file is written.\n";
}

} // namespace

int runEdit(const QStringList &args)
{
    QString input, output;
    QStringList opTexts;
    ArgumentParser parser;
    // The design and the operations are both plain arguments: the first one fills input and the
    // later ones are gathered in opTexts, whose order is the order of application.
    parser.operand(&input)
        .otherOperands(&opTexts)
        .value({QStringLiteral("-o")}, &output)
        .needs(QStringLiteral("one output file"))
        .once();
    switch (parser.read(args)) {
    case ArgumentParser::Outcome::Help:
        printUsage(out());
        return 0;
    // A second -o, refused because of once(), gets a message worded here; other faults keep the
    // parser's own message.
    case ArgumentParser::Outcome::Fault:
        err() << "hanko edit: "
              << (parser.fault().kind == ArgumentFault::Kind::Repeated ? QStringLiteral("-o needs one output file")
                                                                        : parser.fault().message)
              << "\n";
        return 2;
    case ArgumentParser::Outcome::Read:
        break;
    }
    if (input.isEmpty() || output.isEmpty()) {
        printUsage(err());
        return 2;
    }

    std::vector<EditOperation> ops;
    // Parsing the whole script first means that a malformed fifth operation ends the command with
    // 2 before the first four have done anything.
    try {
        ops = parseEditOperations(opTexts);
    } catch (const HankoError &e) {
        err() << "hanko edit: " << e.message() << "\n";
        return 2;
    }

    const DesignImage read = readDesignImage(input);
    // A reference into read, so read has to stay alive until file_read has taken the image.
    const QImage &image = read.image;
    if (read.status == DesignImage::Status::Unreadable) {
        err() << "hanko edit: " << QStringLiteral("画像を読み込めません: %1").arg(input) << "\n";
        return 1;
    }
    SealDocument doc;
    if (!file_read(doc, image)) {
        err() << "hanko edit: " << input << ": " << notOurFileMessage() << "\n";
        return 1;
    }
    try {
        // The frame style is derived from the loaded design, so the session can be built only
        // after file_read has filled doc.
        EditSession session(doc, offeredFrameStyle(doc.design));
        for (const EditOperation &op : ops)
            session.apply(op);
        // Must stand between the last operation and the write: a HankoError thrown here skips
        // writeImageAtomically and the command ends with 1.
        session.finish();
        // The notes are printed ahead of the write, so they can appear on stdout even when the
        // write then fails.
        for (const QString &note : session.notes())
            out() << note << "\n";
        writeImageAtomically(doc.design.bitmap, output);
    } catch (const HankoError &e) {
        err() << "hanko edit: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
