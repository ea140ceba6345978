#include "shell/ModelBuilder.h"

#include "app/StepWriter.h"
#include "model/render/MeshPicture.h"

#include <QThread>

#include <exception>
#include <new>

namespace virdal {

void UseStepWriter() {
  static const bool set = [] {
    SetStepWriter([](const model::DrillSolid& solid, const model::StepProduct& product) {
      return solid.stepBytes(product);
    });
    return true;
  }();
  (void)set;
}

ModelBuilder::ModelBuilder(QObject* parent, QSize pictureSize) : QObject(parent), pictureSize_(pictureSize) {
  UseStepWriter();
}

// A build still under way is waited for (a solid takes well under a second):
// nothing of it may outlive the window and run into the program's end.
ModelBuilder::~ModelBuilder() {
  if (thread_) thread_->wait();
}

void ModelBuilder::request(const DrillForDrawing& drill) {
  ++generation_;
  if (running_) {
    waiting_ = drill;
    return;
  }
  start(drill);
}

void ModelBuilder::cancel() {
  ++generation_;
  waiting_.reset();
}

void ModelBuilder::start(const DrillForDrawing& drill) {
  running_ = true;
  const unsigned generation = generation_;
  auto result = std::make_shared<ModelBuilt>();
  const QSize size = pictureSize_;
  // The thread touches only its own copies and `result`, never this object,
  // which may be gone before it ends.
  QThread* thread = QThread::create([drill, size, result] {
    try {
      result->model = MakeDrillModel(drill.sizes, drill.texts);
      if (result->model.solid && size.isValid())
        result->picture = model::MeshPicture(result->model.solid->Triangulate(), size);
    } catch (const std::bad_alloc&) {
      result->model.solid.reset();
      result->model.refusal = "Не хватает памяти, чтобы построить модель сверла";
    } catch (const std::exception& e) {
      result->model.solid.reset();
      result->model.refusal = std::string("Модель сверла не построена: ") + e.what();
    }
  });
  thread_ = thread;
  connect(thread, &QThread::finished, this, [this, result, generation] {
    running_ = false;
    thread_ = nullptr;
    if (generation == generation_) emit built(result);
    if (waiting_) {
      const DrillForDrawing next = *waiting_;
      waiting_.reset();
          start(next);
    }
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::LowPriority);
}

}  // namespace virdal
