/*
 * Runs a simulation and draws its three pictures on the worker thread, then reports by signal.
 * start() empties result_ and error_, the worker's lambda fills one of them, and done() chooses
 * between finished and failed by whether result_ is set.
 */
#include "machine/cut_simulation_job.h"

#include "base/hanko_error.h"
#include "machine/laser_simulation.h"
#include "machine/machine_kind.h"
#include "nc/nc_program.h"

namespace hanko {

CutSimulationJob::CutSimulationJob(QObject *parent) : QObject(parent) {}

CutSimulationJob::~CutSimulationJob() = default;

bool CutSimulationJob::start(const SealDesign &design, const NcSettings &s, std::optional<QStringList> program)
{
    // Checked before the clearing below, since a running worker may be writing these same members.
    if (worker_.busy())
        return false;
    result_.reset();
    error_.clear();
    // The worker owns its copies; results are only read back after it ended.
    return worker_.start(this, [this, design, s, program = std::move(program)]() mutable {
        try {
            const QStringList lines = program ? *program : buildNcProgram(design, s);
            auto r = std::make_shared<CutSimulationResult>();
            if (isLaserProgram(lines)) {
                // A laser program is burned by its spot, as hanko simulate --laser does.
                LaserSettings laser;
                laser.diameter = s.diameter;
                laser.angle = s.angle;
                laser.mirror = s.mirror;
                // An empty program gives an empty first line here, so value(0) is fine and the
                // kind is Seal.
                laser.kind = lines.value(0).startsWith(QLatin1String("(LASER stamp")) ? LaserKind::Stamp : LaserKind::Seal;
                r->simulation = simulateLaser(lines, design, laser);
            } else {
                r->simulation = simulateCut(lines, design, s);
            }
            r->relief = reliefImage(r->simulation);
            r->predicted = predictedImpression(r->simulation);
            r->difference = differenceImage(r->simulation);
            // Stored only after the last picture: if any step above throws, result_ stays null and
            // done() reports the failure.
            result_ = std::move(r);
        } catch (const HankoError &e) {
            error_ = e.message();
        } catch (const std::bad_alloc &) {
            error_ = QStringLiteral("メモリが足りないため切削シミュレーションができません。");
        }
    }, [this] { done(); });
}

void CutSimulationJob::done()
{
    if (result_)
        emit finished(std::move(result_));
    else
        emit failed(error_);
}

} // namespace hanko
