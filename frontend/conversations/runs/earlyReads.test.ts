// The click that opens a report asks for its run and first documents; the report takes those answers once.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { askEarly, earlyFirstPage, earlyRun, FIRST_REVISIONS } from './earlyReads';
import { runById, runReportRevisions } from '../../core/data/relations';

vi.mock('../../core/data/relations', () => ({
  runById: vi.fn(async (id: string) => ({ id, asked: Date.now() })),
  runReportRevisions: vi.fn(async () => []),
}));

const RUN = '20000000-0000-4000-8000-00000000b001';

describe('early reads of a run’s report', () => {
  beforeEach(() => {
    vi.mocked(runById).mockClear();
    vi.mocked(runReportRevisions).mockClear();
  });

  it.each([
    ['an id', true, 1],
    ['a run already at hand', false, 0],
  ])('opening with %s asks for the first page at once, and the run only when it is not known', (_, withRun, runReads) => {
    askEarly(RUN, withRun);
    expect(runById).toHaveBeenCalledTimes(runReads);
    expect(runReportRevisions).toHaveBeenCalledExactlyOnceWith(RUN, FIRST_REVISIONS, 0);
  });

  it('puts nothing but a run id into a request', () => {
    askEarly('abc&select=*', true);
    expect(runById).not.toHaveBeenCalled();
    expect(runReportRevisions).not.toHaveBeenCalled();
  });

  it('hands each early answer over once; the next reader asks again', async () => {
    askEarly(RUN, true);
    const early = vi.mocked(runById).mock.results[0]!.value as Promise<unknown>;
    expect(earlyRun(RUN)).toBe(early);
    await earlyFirstPage(RUN);
    expect(runReportRevisions).toHaveBeenCalledTimes(1);

    await earlyRun(RUN);
    await earlyFirstPage(RUN);
    expect(runById).toHaveBeenCalledTimes(2);
    expect(runReportRevisions).toHaveBeenCalledTimes(2);
  });

  it('keeps a refused early read from counting as unhandled until the report takes it', async () => {
    vi.mocked(runReportRevisions).mockRejectedValueOnce(new Error('refusé'));
    askEarly(RUN, false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await expect(earlyFirstPage(RUN)).rejects.toThrow('refusé');
  });
});
