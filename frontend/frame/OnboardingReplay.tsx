// The onboarding played again from the settings, with the assistant's real name and face: each choice is
// saved at once as the user's own setting.
import { useRef, useState } from 'react';
import { OnboardingStepA, OnboardingStepB, OnboardingStepFace } from '../signin/Onboarding';
import { failure } from '../core/api';
import { useSession } from '../core/app';
import { saveUserSetting } from '../core/data/admin';
import { Toast, ToastViewport } from './kit';

export const SETTING_NOT_SAVED = 'Réglage non enregistré';

export default function OnboardingReplay({ onDone }: { onDone: () => void }) {
  const { me, assistantName, avatar, refresh } = useSession();
  const [step, setStep] = useState<'A' | 'B' | 'face'>('A');
  // The face shows as picked at once; a failed save puts back the saved one, so the big face and the grid agree.
  const [face, setFace] = useState(avatar);
  const savedFace = useRef(avatar);
  savedFace.current = avatar;
  const [notSaved, setNotSaved] = useState<string | null>(null);

  const save = (key: string, value: string, undo?: () => void) => {
    setNotSaved(null);
    saveUserSetting(me.id, key, value).then(refresh, (error: unknown) => {
      undo?.();
      setNotSaved(failure(error).message);
    });
  };

  function stepShown() {
    switch (step) {
      case 'A':
        return <OnboardingStepA assistantName={assistantName} avatar={face} onNext={() => setStep('B')} />;
      case 'B':
        return <OnboardingStepB avatar={face} onPrev={() => setStep('A')} onNext={() => setStep('face')} />;
      case 'face':
        return (
          <OnboardingStepFace
            assistantName={assistantName}
            avatar={face}
            onName={(name) => save('assistant.name', name)}
            onAvatar={(picked) => {
              setFace(picked);
              save('assistant.avatar', picked, () => setFace(savedFace.current));
            }}
            onPrev={() => setStep('B')}
            onDone={onDone}
          />
        );
    }
  }

  return (
    <>
      {stepShown()}
      {notSaved !== null && (
        <ToastViewport>
          <Toast tone="info" title={SETTING_NOT_SAVED} duration={0} onClose={() => setNotSaved(null)}>
            {notSaved}
          </Toast>
        </ToastViewport>
      )}
    </>
  );
}
