// The onboarding played again from the settings, with the assistant's real name and face: each choice is
// saved at once as the user's own setting.
import { useState } from 'react';
import { OnboardingStepA, OnboardingStepB, OnboardingStepFace } from '../conversations/Onboarding';
import { useApp } from '../core/app';
import { saveUserSetting } from '../core/data/admin';

export default function OnboardingReplay({ onDone }: { onDone: () => void }) {
  const { me, assistantName, avatar, refresh } = useApp();
  const [step, setStep] = useState<'A' | 'B' | 'face'>('A');
  const save = (key: string, value: string) => {
    saveUserSetting(me.id, key, value).then(refresh, (error: unknown) => console.warn('[Kelvo] réglage non enregistré', key, error));
  };
  switch (step) {
    case 'A':
      return <OnboardingStepA assistantName={assistantName} avatar={avatar} onNext={() => setStep('B')} />;
    case 'B':
      return <OnboardingStepB avatar={avatar} onPrev={() => setStep('A')} onNext={() => setStep('face')} />;
    case 'face':
      return (
        <OnboardingStepFace
          assistantName={assistantName}
          avatar={avatar}
          onName={(name) => save('assistant.name', name)}
          onAvatar={(face) => save('assistant.avatar', face)}
          onPrev={() => setStep('B')}
          onDone={onDone}
        />
      );
  }
}
