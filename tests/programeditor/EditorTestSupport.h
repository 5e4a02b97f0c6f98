#pragma once
// The fixture of the program-editor tests: the transfer test's station world with the editor
// registered, English texts, and every editor and settings dialog a test opened closed again.

#include "TransferTestSupport.h"

#include "evaleditor/ProgramEditorLink.h"
#include "link/CommContext.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/ProgramCommon.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modText.h"

namespace tormelle::test {

class EditorTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        resetProgramCommon();
        resetEditorChanges();
        resetProgramTransferSeams();
        resetProgramEditorLink();
        sub_ProgramRegisterEditor();
        intTextOffset() = kTextOffsetEnglish;
        ui->loadedForms << QStringLiteral("frmProgram");
    }
    void TearDown() override
    {
        if (frmProgram* e = frmProgram::loaded()) {
            commContext().intCurrentDevice = -1;
            delete e;
        }
        if (frmParameterize* f = frmParameterize::instance()) {
            f->unload();
            delete f;
        }
        resetProgramTransferSeams();
        resetProgramEditorLink();
        TransferTest::TearDown();
    }
};

}  // namespace tormelle::test
