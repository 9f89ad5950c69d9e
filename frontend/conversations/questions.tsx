// The questions the assistant asks with `ask_questions`: the card that answers them above the composer, the
// answers message it sends, and the summary chip under the turn that asked.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Question } from '../core/stream';
import { Button, Icon, Text, textSize } from '../frame/kit';

export const ANSWERS_HEAD = 'Réponses aux questions :';
const NO_ANSWER = 'sans réponse';
const OTHER = 'Autre';
const OTHER_LABEL = /^autre(\s+\(.*\))?$/i;
const ADVANCE_MS = 300;

/** What a line of the answers starts with: the question's header, else the question itself, and " : ". */
function linePrefix(question: Question): string {
  return `${question.header.trim() || question.question} : `;
}

/** The text sent back: one line per question with its answers. */
export function answersMessage(questions: readonly Question[], answers: readonly (readonly string[])[]): string {
  const lines = questions.map((question, index) => {
    const given = answers[index] ?? [];
    return `${linePrefix(question)}${given.length > 0 ? given.join(', ') : NO_ANSWER}`;
  });
  return [ANSWERS_HEAD, ...lines].join('\n');
}

export function isAnswersMessage(text: string): boolean {
  return text.startsWith(ANSWERS_HEAD);
}

/**
 * The answers a message gives, question by question (empty for "sans réponse"). Each line is read after its
 * question's own prefix, so a header that holds " : " itself does not cut the line short.
 */
export function answersOf(questions: readonly Question[], reply: string): string[][] {
  const lines = reply.split('\n').slice(1);
  return questions.map((question, index) => {
    const line = lines[index] ?? '';
    const prefix = linePrefix(question);
    const value = line.startsWith(prefix) ? line.slice(prefix.length) : line.includes(' : ') ? line.slice(line.indexOf(' : ') + 3) : NO_ANSWER;
    return value !== NO_ANSWER ? value.split(', ').filter(Boolean) : [];
  });
}

/**
 * Whether the summary of a turn's questions shows: always once replied to; without a reply, for good in a
 * closed thread ("abandonnées"), else only while nothing runs and no card asks them ("en attente").
 */
export function showsQuestionsSummary(reply: string | null, closed: boolean, busy: boolean): boolean {
  return reply !== null || closed || !busy;
}

/** "2 réponses sur 3", "1 réponse", "sans réponse", "ignorées", "en attente", "abandonnées". */
export function summaryState(questions: readonly Question[], reply: string | null, closed: boolean): string {
  if (reply === null) return closed ? 'abandonnées' : 'en attente';
  if (!isAnswersMessage(reply)) return 'ignorées';
  const answered = answersOf(questions, reply).filter((given) => given.length > 0).length;
  if (answered === 0) return NO_ANSWER;
  const counted = `${answered} réponse${answered > 1 ? 's' : ''}`;
  return answered < questions.length ? `${counted} sur ${questions.length}` : counted;
}

export function QuestionsSummary({ questions, reply, closed, startOpen }: { questions: readonly Question[]; reply: string | null; closed: boolean; startOpen: boolean }) {
  const [open, setOpen] = useState(startOpen);
  const answers = reply !== null && isAnswersMessage(reply) ? answersOf(questions, reply) : null;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, alignItems: 'flex-start' }}>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
        style={{ display: 'inline-flex', alignItems: 'center', gap: 6, height: 26, padding: '0 10px', borderRadius: 'var(--radius-pill)', border: 'var(--hairline)', background: 'var(--surface-card)', fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)', cursor: 'pointer' }}
      >
        <Icon name="message-circle-question-mark" size={13} />
        Questions · {summaryState(questions, reply, closed)}
        <Icon name="chevron-right" size={12} style={{ transform: open ? 'rotate(90deg)' : undefined }} />
      </button>
      {open && (
        <ol style={{ margin: 0, paddingLeft: 20, display: 'flex', flexDirection: 'column', gap: 8, fontSize: textSize('sm') }}>
          {questions.map((question, index) => (
            <li key={index}>
              <Text as="div" weight="semibold">{question.question}</Text>
              {answers ? (
                <Text as="div" tone="secondary">{answers[index]?.join(', ') || NO_ANSWER}</Text>
              ) : (
                <ul style={{ margin: 0, paddingLeft: 18, color: 'var(--text-secondary)' }}>
                  {question.options.map((option) => (
                    <li key={option.label}>
                      {option.label}
                      {typeof option.description === 'string' && option.description ? ` — ${option.description}` : ''}
                    </li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}

interface Choice {
  picked: string[];
  other: string;
}

function optionsOf(question: Question): string[] {
  return [...question.options.map((option) => option.label).filter((label) => !OTHER_LABEL.test(label.trim())), OTHER];
}

function answersOfChoice(choice: Choice): string[] {
  const picked = choice.picked.filter((label) => label !== OTHER);
  const other = choice.other.trim();
  return choice.picked.includes(OTHER) && other ? [...picked, other] : picked;
}

export interface QuestionsCardProps {
  questions: readonly Question[];
  onAnswer: (text: string) => void;
  onCancel: () => void;
}

export function QuestionsCard({ questions, onAnswer, onCancel }: QuestionsCardProps) {
  const [at, setAt] = useState(0);
  const [choices, setChoices] = useState<Choice[]>(() => questions.map(() => ({ picked: [], other: '' })));
  const [flash, setFlash] = useState<string | null>(null);
  const card = useRef<HTMLDivElement>(null);
  const question = questions[at]!;
  const multi = question.multi_select === true;
  const options = optionsOf(question);
  const last = at === questions.length - 1;
  const choice = choices[at]!;

  useEffect(() => {
    if (flash === null) return;
    const timer = setTimeout(() => {
      setFlash(null);
      setAt((index) => Math.min(index + 1, questions.length - 1));
    }, ADVANCE_MS);
    return () => clearTimeout(timer);
  }, [flash, questions.length]);

  const submit = () => onAnswer(answersMessage(questions, choices.map(answersOfChoice)));
  const update = (next: Choice) => setChoices((list) => list.map((entry, index) => (index === at ? next : entry)));
  const toggle = (label: string) => {
    if (multi) {
      update({ ...choice, picked: choice.picked.includes(label) ? choice.picked.filter((entry) => entry !== label) : [...choice.picked, label] });
      return;
    }
    update({ ...choice, picked: [label] });
    if (label !== OTHER && !last) setFlash(label);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const inText = (event.target as HTMLElement).tagName === 'INPUT' && (event.target as HTMLInputElement).type === 'text';
    if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    } else if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      submit();
    } else if (inText) {
      if (event.key === 'Enter') {
        event.preventDefault();
        if (last) submit();
        else setAt(at + 1);
      }
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      event.preventDefault();
      setAt((index) => Math.max(0, Math.min(questions.length - 1, index + (event.key === 'ArrowRight' ? 1 : -1))));
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const inputs = [...(card.current?.querySelectorAll<HTMLInputElement>('input[data-option]') ?? [])];
      const current = inputs.indexOf(document.activeElement as HTMLInputElement);
      const next = (current + (event.key === 'ArrowDown' ? 1 : -1) + inputs.length) % inputs.length;
      inputs[next]?.focus();
    }
  };

  return (
    <div ref={card} className="questions-card ds-scroll" onKeyDown={onKeyDown} style={{ maxHeight: '45vh', overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 12, padding: 16, borderRadius: 'var(--radius-lg)', background: 'var(--surface-card)', boxShadow: 'var(--shadow-card)' }}>
      {questions.length > 1 && (
        <div role="tablist" style={{ display: 'flex', gap: 6, flexWrap: 'wrap' }}>
          {questions.map((entry, index) => (
            <button
              key={index}
              type="button"
              role="tab"
              aria-selected={index === at}
              onClick={() => setAt(index)}
              style={{ border: 0, borderRadius: 'var(--radius-pill)', padding: '4px 10px', fontSize: textSize('xs'), cursor: 'pointer', background: index === at ? 'var(--accent-tonal)' : 'transparent', fontWeight: answersOfChoice(choices[index]!).length > 0 ? 400 : 600, color: 'var(--text-primary)' }}
            >
              {entry.header.trim() || `Question ${index + 1}`}
            </button>
          ))}
        </div>
      )}
      <fieldset style={{ border: 0, margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 6 }}>
        <legend style={{ fontWeight: 600, fontSize: textSize('lg'), marginBottom: 8 }}>{question.question}</legend>
        {options.map((label) => {
          const described = question.options.find((option) => option.label === label)?.description;
          return (
            <label key={label} className="questions-option" style={{ display: 'flex', alignItems: 'flex-start', gap: 10, padding: '8px 10px', borderRadius: 'var(--radius-sm)', cursor: 'pointer', background: flash === label ? 'var(--accent-tonal)' : undefined }}>
              <input data-option type={multi ? 'checkbox' : 'radio'} name={`question-${at}`} checked={choice.picked.includes(label)} onChange={() => toggle(label)} />
              <span style={{ display: 'flex', flexDirection: 'column' }}>
                <span>{label}</span>
                {typeof described === 'string' && described && <Text size="xs" tone="secondary">{described}</Text>}
              </span>
            </label>
          );
        })}
        {choice.picked.includes(OTHER) && (
          <input
            type="text"
            aria-label="Votre réponse"
            placeholder="Votre réponse…"
            value={choice.other}
            onChange={(event) => update({ ...choice, other: event.target.value })}
            style={{ marginLeft: 30, padding: '8px 10px', borderRadius: 'var(--radius-sm)', border: 'var(--hairline)', fontSize: textSize('md') }}
          />
        )}
      </fieldset>
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <Button variant="plain" size="sm" onClick={onCancel}>
          Annuler
        </Button>
        {last ? (
          <Button size="sm" onClick={submit}>
            Envoyer
          </Button>
        ) : (
          <Button size="sm" onClick={() => setAt(at + 1)}>
            Suivant
          </Button>
        )}
      </div>
    </div>
  );
}
